// Host routines with var parameters written back, a record parameter read by field name, registered types and a registered constant.
// expect-output:
// 42
// 6 abab
// home at 1,2
// busy late
var n: Integer; s: string; spot: TSpot; moods: TMoods; m: TMood;
begin
  WriteLn(IntToStr(TheAnswer));
  n := 3;
  s := 'ab';
  Twice(n, s);
  WriteLn(IntToStr(n) + ' ' + s);
  spot.X := 1;
  spot.Y := 2;
  spot.Name := 'home';
  WriteLn(SpotText(spot));
  moods := [mdBusy, mdLate];
  s := '';
  for m := mdCalm to mdLate do
    if m in moods then
      case m of
        mdCalm: s := s + 'calm';
        mdBusy: s := s + 'busy ';
        mdLate: s := s + 'late';
      end;
  WriteLn(s);
end.
