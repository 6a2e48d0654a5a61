// A host routine asks for a stop inside an endless loop; the run ends at the next statement and counts as stopped.
// expect-output:
// 1
// 2
// 3
// expect-stopped
var n: Integer;
begin
  while True do
  begin
    n := Ticks;
    WriteLn(IntToStr(n));
    if n = 3 then
      StopScript;
  end;
  WriteLn('never');
end.
