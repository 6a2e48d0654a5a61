// A const parameter cannot be assigned.
// expect-error: [Error] (5:3): Left side cannot be assigned to
procedure P(const n: Integer);
begin
  n := 2;
end;
begin
end.
