// A script that stops before its final end.
// expect-error: [Error] (4:16): 'end' expected but end of file found
begin
  WriteLn('x');