// Strings and characters: doubled quotes, #codes, concatenation, indexing, sets of characters and the text routines.
// expect-output:
// It's here
// AB
// 4
// 11
// lo W
// 4
// Hxllo World
// Hello, World
// Hello World
// HELLO / hello
// [trim me]
// 42 -17 7
// 99
// code 65 is A
// upper: yes
// n=5 s=abc x=FF f=3.14
// [   7] [7   ] [007]
// 1,234.50
// 100%
var s, t: string; c: Char;
begin
  WriteLn('It''s here');
  WriteLn(#65#66);
  s := 'a'#13#10'b';
  WriteLn(IntToStr(Length(s)));
  s := 'Hello World';
  WriteLn(IntToStr(Length(s)));
  WriteLn(Copy(s, 4, 4));
  WriteLn(IntToStr(Pos('lo', s)));
  s[2] := 'x';
  WriteLn(s);
  t := 'Hello World';
  Insert(',', t, 6);
  WriteLn(t);
  Delete(t, 6, 1);
  WriteLn(t);
  WriteLn(UpperCase('Hello') + ' / ' + LowerCase('HELLO'));
  WriteLn('[' + Trim('  trim me '#9) + ']');
  WriteLn(IntToStr(StrToInt('42')) + ' ' + IntToStr(StrToInt('-17')) + ' ' + IntToStr(StrToIntDef('x', 7)));
  WriteLn(IntToStr(StrToInt('$63')));
  c := Chr(65);
  WriteLn('code ' + IntToStr(Ord(c)) + ' is ' + c);
  if s[1] in ['A'..'Z'] then WriteLn('upper: yes') else WriteLn('upper: no');
  WriteLn(Format('n=%d s=%s x=%x f=%.2f', [5, 'abc', 255, 3.14159]));
  WriteLn(Format('[%4d] [%-4d] [%.3d]', [7, 7, 7]));
  WriteLn(Format('%n', [1234.5]));
  WriteLn(Format('%d%%', [100]));
end.
