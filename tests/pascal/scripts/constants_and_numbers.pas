// Constants, typed constants, integer sizes with wrap-around, Int64, rounding and real numbers.
// expect-output:
// 10 abc 3
// -2147483648
// 4294967295
// 255 0
// 10000000000
// 2 4 -2
// 0.5
const
  Size = 5 * 2;
  Name = 'abc';
  Start: Integer = 3;
var i: Integer; c: Cardinal; b: Byte; big: Int64;
begin
  WriteLn(IntToStr(Size) + ' ' + Name + ' ' + IntToStr(Start));
  i := MaxInt;
  Inc(i);
  WriteLn(IntToStr(i));
  c := 0;
  Dec(c);
  WriteLn(IntToStr(c));
  b := 255;
  Inc(b);
  WriteLn(IntToStr(255) + ' ' + IntToStr(b));
  big := 100000;
  big := big * big;
  WriteLn(IntToStr(big));
  WriteLn(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Trunc(-2.7)));
  WriteLn(FloatToStr(1 / 2));
end.
