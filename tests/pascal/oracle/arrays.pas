program Arrays;
{$APPTYPE CONSOLE}
uses SysUtils;
type
  TInts = array of Integer;
  TGrid = array of array of Integer;
const
  Primes: array[0..5] of Integer = (2, 3, 5, 7, 11, 13);
var
  a, b: TInts;
  g: TGrid;
  s, t: array[1..3] of string;
  i, j, total: Integer;

procedure Bump(v: TInts);
begin
  v[0] := v[0] + 100;
end;

function Sum(const values: array of Integer): Integer;
var
  x: Integer;
begin
  Result := 0;
  for x in values do
    Result := Result + x;
end;

procedure Reverse(var v: TInts);
var
  i, tmp: Integer;
begin
  for i := 0 to Length(v) div 2 - 1 do
  begin
    tmp := v[i];
    v[i] := v[High(v) - i];
    v[High(v) - i] := tmp;
  end;
end;

begin
  SetLength(a, 4);
  for i := Low(a) to High(a) do
    a[i] := i * 10;
  b := a;
  b[1] := -1;
  Bump(a);
  WriteLn(a[0], ' ', a[1], ' ', b[0]);
  b := Copy(a);
  b[2] := 999;
  SetLength(a, 6);
  WriteLn(Length(a), ' ', a[2], ' ', b[2], ' ', a[5]);
  Reverse(a);
  for i in a do
    Write(i, ' ');
  WriteLn;
  WriteLn(Sum(Primes), ' ', Sum([1, 2, 3]), ' ', Sum(a), ' ', Length(Primes), ' ', High(Primes));
  SetLength(g, 3, 4);
  for i := 0 to 2 do
    for j := 0 to 3 do
      g[i][j] := i * j;
  total := 0;
  for i := 0 to High(g) do
    for j := 0 to High(g[i]) do
      total := total + g[i, j];
  WriteLn(total, ' ', Length(g[2]));
  s[1] := 'x';
  s[2] := 'y';
  t := s;
  t[1] := 'changed';
  WriteLn(s[1], ' ', t[1]);
  a := nil;
  WriteLn(Length(a), ' ', a = nil);
end.
