// Many texts, each within the length limit, that add up past the memory budget end in a runtime error.
// expect-runtime-error: [Runtime Error] (9:5): Memory limit of 268435456 characters of text exceeded
var s: string; i: Integer; a: array of string;
begin
  SetLength(s, 33554432);
  SetLength(a, 1000);
  for i := 0 to 999 do
  begin
    a[i] := s + IntToStr(i);
  end;
end.
