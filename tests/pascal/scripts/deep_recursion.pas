// Recursion tens of thousands of calls deep runs: a flood fill over a 60 x 60 grid, and a
// plain descent 90000 calls down.
// expect-output:
// filled 3600
// depth 90000
var
  grid: array[0..59, 0..59] of Integer;
  count: Integer;

procedure Fill(x, y: Integer);
begin
  if (x < 0) or (y < 0) or (x > 59) or (y > 59) then
    Exit;
  if grid[x][y] <> 0 then
    Exit;
  grid[x][y] := 1;
  count := count + 1;
  Fill(x + 1, y);
  Fill(x - 1, y);
  Fill(x, y + 1);
  Fill(x, y - 1);
end;

function Depth(n: Integer): Integer;
begin
  if n = 0 then
    Result := 0
  else
    Result := Depth(n - 1) + 1;
end;

begin
  Fill(0, 0);
  WriteLn('filled ' + IntToStr(count));
  WriteLn('depth ' + IntToStr(Depth(90000)));
end.
