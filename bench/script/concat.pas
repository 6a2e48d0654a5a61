// Text building: a hundred thousand concatenations onto one text.
uses SysUtils;

var
  i: Integer;
  s: string;
begin
  s := '';
  for i := 1 to 100000 do
    s := s + IntToStr(i mod 10) + ',';
  WriteLn(Length(s));
end.
