// A var parameter needs a variable, not a value.
// expect-error: [Error] (8:8): Variable expected
procedure Bump(var n: Integer);
begin
  n := n + 1;
end;
begin
  Bump(3);
end.
