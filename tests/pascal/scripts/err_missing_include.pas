// An include file that does not exist.
// expect-error: [Error] (3:1): Cannot open include file 'include/missing.inc'
{$I include/missing.inc}
begin
end.
