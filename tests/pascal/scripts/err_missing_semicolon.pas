// Statements need a separating semicolon; the message names the token found instead.
// expect-error: [Error] (6:3): ';' expected but 'x' found
var x: Integer;
begin
  x := 1
  x := 2;
end.
