program Matrix;
{$APPTYPE CONSOLE}
{$mode delphi}{$H+}
uses SysUtils, Math;
type
  TMatrix = array of array of Double;
  TVec = array[1..3] of Integer;

function Identity(n: Integer): TMatrix;
var
  i: Integer;
begin
  SetLength(Result, n, n);
  for i := 0 to n - 1 do
    Result[i][i] := 1;
end;

function Multiply(const a, b: TMatrix): TMatrix;
var
  i, j, k: Integer;
  s: Double;
begin
  SetLength(Result, Length(a), Length(b[0]));
  for i := 0 to High(a) do
    for j := 0 to High(b[0]) do
    begin
      s := 0;
      for k := 0 to High(b) do
        s := s + a[i][k] * b[k][j];
      Result[i][j] := s;
    end;
end;

procedure Print(const m: TMatrix);
var
  i, j: Integer;
  line: string;
begin
  for i := 0 to High(m) do
  begin
    line := '';
    for j := 0 to High(m[i]) do
      line := line + Format('%6.1f', [m[i][j]]);
    Writeln(line);
  end;
end;

function Dot(const a, b: TVec): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := Low(a) to High(a) do
    Inc(Result, a[i] * b[i]);
end;

var
  m, r: TMatrix;
  i, j: Integer;
  v1, v2: TVec;
begin
  SetLength(m, 2, 3);
  for i := 0 to 1 do
    for j := 0 to 2 do
      m[i][j] := i + j * 0.5;
  r := Multiply(Identity(2), m);
  Print(r);
  v1[1] := 1; v1[2] := 2; v1[3] := 3;
  v2 := v1;
  v2[2] := 5;
  Writeln(Dot(v1, v2), ' ', v1[2]);
  Writeln(Max(Length(m), Length(m[0])), ' ', Ceil(2.1), ' ', Floor(-2.1), ' ', IntPower(2, 10):0:0);
  Writeln(Sign(-3.5), ' ', Hypot(3, 4):0:1, ' ', RoundTo(3.14159, -2):0:2);
end.
