// An error inside an included file names that file.
// expect-error: [Error] include/bad.inc(4:3): Unknown identifier 'Nope'
{$I include/bad.inc}
begin
end.
