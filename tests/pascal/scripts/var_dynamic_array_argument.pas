// A variable declared as "array of Integer" passes to a var parameter written the same way, and
// what the routine does to it is seen by the caller.
// expect-output:
// 3 items: 0 10 20
procedure Fill(var values: array of Integer; count: Integer);
var
  i: Integer;
begin
  SetLength(values, count);
  for i := 0 to count - 1 do
    values[i] := i * 10;
end;

var
  numbers: array of Integer;
  i: Integer;
  s: string;
begin
  Fill(numbers, 3);
  s := IntToStr(Length(numbers)) + ' items:';
  for i := 0 to High(numbers) do
    s := s + ' ' + IntToStr(numbers[i]);
  WriteLn(s);
end.
