// Operator precedence, div and mod signs, real division, Boolean logic with short-circuit, shifts and comparisons.
// expect-output:
// 14
// 20
// -3
// 3 -1
// 2.5
// True False True
// 12 3
// 5
// -7
// 7
// short-circuit: safe
// abc < abd: True
function B(x: Boolean): string;
begin
  if x then Result := 'True' else Result := 'False';
end;

var zero: Integer;
begin
  WriteLn(IntToStr(2 + 3 * 4));
  WriteLn(IntToStr((2 + 3) * 4));
  WriteLn(IntToStr(-7 div 2));
  WriteLn(IntToStr(7 mod 4) + ' ' + IntToStr(-7 mod 2));
  WriteLn(FloatToStr(5 / 2));
  WriteLn(B((1 < 2) and not (3 = 4) or False) + ' ' + B(True xor True) + ' ' + B(not False and (2 >= 2)));
  WriteLn(IntToStr(3 shl 2) + ' ' + IntToStr(12 shr 2));
  WriteLn(IntToStr(1 + 2 * 3 - 4 div 2));
  WriteLn(IntToStr(-(3 + 4)));
  WriteLn(IntToStr(Abs(-7)));
  zero := 0;
  if (zero <> 0) and (10 div zero > 1) then WriteLn('short-circuit: broken') else WriteLn('short-circuit: safe');
  WriteLn('abc < abd: ' + B('abc' < 'abd'));
end.
