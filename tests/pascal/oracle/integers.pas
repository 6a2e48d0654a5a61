program Integers;
{$APPTYPE CONSOLE}
uses SysUtils, Math;
var
  n, m, one: Integer;
  big: Int64;
  b: Byte;
  w: Word;
  c: Cardinal;
begin
  one := 1;
  n := -8;
  WriteLn(n shr 1, ' ', n shl 3, ' ', one shl 31, ' ', one shl 30, ' ', n shr 31);
  n := MaxInt;
  Inc(n);
  WriteLn(n);
  m := -7;
  WriteLn(m div 2, ' ', m mod 2, ' ', 7 div -2, ' ', 7 mod -2, ' ', Abs(m));
  big := 1;
  big := big shl 40;
  WriteLn(big, ' ', big shr 38, ' ', High(Int64), ' ', Low(Integer));
  b := 250;
  Inc(b, 10);
  w := 65535;
  Inc(w);
  c := 0;
  Dec(c);
  WriteLn(b, ' ', w, ' ', c);
  WriteLn(5 and 3, ' ', 5 or 3, ' ', 5 xor 3, ' ', not 5, ' ', Odd(7), ' ', Sqr(12));
  WriteLn(Ord('A'), ' ', Chr(66), ' ', Succ(5), ' ', Pred('b'), ' ', Ord(True));
  WriteLn(Round(2.5), ' ', Round(3.5), ' ', Round(-2.5), ' ', Trunc(-2.7), ' ', Trunc(2.7));
  WriteLn(Max(3, 9), ' ', Min(-1, 4), ' ', IntToStr(-42), ' ', IntToHex(48879, 6));
end.
