// Comments of the three kinds, an optional program header, uses, and names in any letter case.
// expect-output:
// 3
PROGRAM Demo;
uses Classes, SysUtils;
var Count: integer;
{ a brace comment
  over two lines }
BEGIN
  (* a parenthesis-star comment *)
  count := 1; // a line comment
  COUNT := Count + 2;
  writeln(inttostr(count));
END.
