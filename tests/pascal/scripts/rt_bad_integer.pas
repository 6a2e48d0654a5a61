// StrToInt of a text that is no number.
// expect-runtime-error: [Runtime Error] (4:20): '12a' is not a valid integer value
begin
  WriteLn(IntToStr(StrToInt('12a')));
end.
