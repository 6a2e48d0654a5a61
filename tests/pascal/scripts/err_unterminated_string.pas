// A string that runs to the end of its line.
// expect-error: [Error] (4:11): Unterminated string
begin
  WriteLn('abc);
end.
