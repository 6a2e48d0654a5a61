program Floats;
{$APPTYPE CONSOLE}
uses SysUtils, Math;
var
  d: Double;
  i: Integer;
begin
  d := 1 / 3;
  WriteLn(d:0:5, ' ', d:10:3, ' ', FloatToStr(d));
  WriteLn(FloatToStr(1e20), ' ', FloatToStr(123.456), ' ', FloatToStr(-0.5), ' ', FloatToStr(100), ' ', FloatToStr(2.5e-7));
  WriteLn(Sqrt(2):0:6, ' ', Power(2, 0.5):0:6, ' ', Exp(1):0:6, ' ', Ln(10):0:6);
  WriteLn(Sin(0):0:3, ' ', Cos(0):0:3, ' ', Pi:0:10, ' ', ArcTan(1) * 4:0:10);
  WriteLn(Int(7.9):0:1, ' ', Frac(7.25):0:2, ' ', Abs(-1.5):0:1, ' ', Sqr(1.5):0:2);
  WriteLn(FloatToStrF(1234.5678, ffFixed, 10, 2), ' ', FloatToStrF(1234567.891, ffNumber, 12, 1));
  WriteLn(FormatFloat('0.000', 2.5), ' ', FormatFloat('#,##0.00', 1234567.5), ' ', FormatFloat('000', 7));
  WriteLn(StrToFloat('2.5') * 2:0:2, ' ', StrToFloatDef('bad', 9.5):0:1, ' ', Max(1.5, 2.5):0:1);
  d := 0;
  for i := 1 to 10 do
    d := d + 0.1;
  WriteLn(d:0:10, ' ', Round(d * 10), ' ', Trunc(d * 100));
  WriteLn(d);
end.
