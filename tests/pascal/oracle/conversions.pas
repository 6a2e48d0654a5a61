program Conversions;
{$APPTYPE CONSOLE}
uses SysUtils;
var
  i, code: Integer;
  big: Int64;
  d: Double;
  s: string;
begin
  if TryStrToInt('  42', i) then
    WriteLn('ok ', i);
  if not TryStrToInt('4x2', i) then
    WriteLn('refused');
  Val('123', i, code);
  WriteLn(i, ' ', code);
  Val('12z', i, code);
  WriteLn(code);
  Val('2.5', d, code);
  WriteLn(d:0:2, ' ', code);
  Str(77, s);
  WriteLn(s, ' ', BoolToStr(True, True), ' ', BoolToStr(False, True), ' ', BoolToStr(True));
  big := StrToInt64Def('x', 5);
  WriteLn(big, ' ', StrToInt64('-9000000000'));
  WriteLn(IntToStr(High(Integer)), ' ', IntToStr(Low(Integer)), ' ', IntToHex(-1, 8));
  WriteLn(FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29)), ' ', FormatDateTime('dd.mm.yy', EncodeDate(1999, 12, 31)));
  WriteLn(UpperCase(IncludeTrailingPathDelimiter('/tmp')), ' ', ExcludeTrailingPathDelimiter('/tmp/'));
  WriteLn(Ord(StrToBool('true')), ' ', Chr(Ord('a') + 1), ' ', Integer('A'), ' ', Char(67));
end.
