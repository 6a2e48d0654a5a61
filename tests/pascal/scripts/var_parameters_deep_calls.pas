// A var parameter and a nested routine still reach the caller's places after tens of
// thousands of calls in between, and a text passed all the way down keeps its value.
// expect-output:
// levels 40001
// sum 800020000
// tail abc
procedure Count(n: Integer; var total: Integer);
var
  below: Integer;
begin
  below := 0;
  if n > 0 then
    Count(n - 1, below);
  total := below + 1;
end;

function SumTo(n: Integer): Int64;
var
  acc: Int64;

  procedure Add(k: Integer);
  begin
    acc := acc + k;
    if k > 0 then
      Add(k - 1);
  end;

begin
  acc := 0;
  Add(n);
  Result := acc;
end;

function Tail(s: string; n: Integer): string;
begin
  if n = 0 then
    Result := s
  else
    Result := Tail(s, n - 1);
end;

var
  levels: Integer;
begin
  Count(40000, levels);
  WriteLn('levels ' + IntToStr(levels));
  WriteLn('sum ' + IntToStr(SumTo(40000)));
  WriteLn('tail ' + Tail('abc', 30000));
end.
