program Strings;
{$APPTYPE CONSOLE}
uses SysUtils, StrUtils;
var
  s, t: string;
  i: Integer;
  c: Char;
begin
  s := 'Hello, World';
  WriteLn(Length(s), ' ', UpperCase(s), ' ', LowerCase(s));
  WriteLn(Pos('World', s), ' ', Copy(s, 1, 5), ' ', Copy(s, 8, 100), '|');
  t := s;
  Delete(t, 6, 7);
  Insert(' there', t, 6);
  WriteLn(t, ' / ', s);
  WriteLn('[', Trim('  x y  '), '] [', TrimLeft('  x'), '] [', TrimRight('x  '), ']');
  WriteLn(StringReplace('one two two', 'two', '2', []), ' ', StringReplace('one two two', 'TWO', '2', [rfReplaceAll, rfIgnoreCase]));
  WriteLn(StringOfChar('-', 10), ' ', DupeString('ab', 3), ' ', QuotedStr('don''t'));
  WriteLn(LeftStr(s, 4), ' ', RightStr(s, 5), ' ', PosEx('o', s, 6), ' ', Concat('a', 'b', 'c'));
  WriteLn(CompareText('abc', 'ABD') < 0, ' ', SameText('Delphi', 'DELPHI'), ' ', CompareStr('b', 'a') > 0);
  t := '';
  for i := 1 to 5 do
    t := t + IntToStr(i) + ',';
  WriteLn(t);
  t := '';
  for c in 'pascal' do
    t := UpCase(c) + t;
  WriteLn(t, ' ', s[1], s[Length(s)]);
  s[1] := 'J';
  WriteLn(s, ' ', 'abc' < 'abd', ' ', 'Zeta' > 'Alpha');
  WriteLn(Format('%d|%5d|%-5d|%.3d|%s|%x|%8.3f|%.2f', [42, 42, 42, 7, 'txt', 255, 3.14159, 2.5]));
  WriteLn(StrToInt('123') + 1, ' ', StrToIntDef('x', -1), ' ', StrToInt('$FF'), ' ', StrToInt64('9876543210'));
end.
