// Calls over an array: a recursive quicksort of 100000 pseudo-random integers, swapping
// through a procedure.
var
  a: array of Integer;
  i: Integer;
  seed: Int64;

procedure Swap(i, j: Integer);
var
  t: Integer;
begin
  t := a[i];
  a[i] := a[j];
  a[j] := t;
end;

function Partition(lo, hi: Integer): Integer;
var
  pivot, i, j: Integer;
begin
  pivot := a[(lo + hi) div 2];
  Swap((lo + hi) div 2, hi);
  i := lo;
  for j := lo to hi - 1 do
    if a[j] < pivot then
    begin
      Swap(i, j);
      i := i + 1;
    end;
  Swap(i, hi);
  Result := i;
end;

procedure Sort(lo, hi: Integer);
var
  p: Integer;
begin
  if lo < hi then
  begin
    p := Partition(lo, hi);
    Sort(lo, p - 1);
    Sort(p + 1, hi);
  end;
end;

begin
  SetLength(a, 100000);
  seed := 12345;
  for i := 0 to High(a) do
  begin
    seed := (seed * 16807) mod 2147483647;
    a[i] := seed mod 1000000;
  end;
  Sort(0, High(a));
  WriteLn(a[0], ' ', a[50000], ' ', a[High(a)]);
end.
