program RecordsSets;
{$APPTYPE CONSOLE}
uses SysUtils;
type
  TColor = (clRed, clGreen, clBlue);
  TColors = set of TColor;
  TPoint = record
    X, Y: Integer;
  end;
  TPerson = record
    Name: string;
    Age: Integer;
    Home: TPoint;
  end;
  TDigit = 0..9;
const
  Origin: TPoint = (X: 0; Y: 0);
var
  p, q: TPerson;
  cs: TColors;
  c: TColor;
  letters: set of Char;
  d: TDigit;
  counts: array[TDigit] of Integer;

function Distance(const a, b: TPoint): Integer;
begin
  Result := Abs(a.X - b.X) + Abs(a.Y - b.Y);
end;

begin
  p.Name := 'Ann';
  p.Age := 30;
  p.Home.X := 3;
  p.Home.Y := 4;
  q := p;
  q.Name := 'Bob';
  q.Home.X := 10;
  WriteLn(p.Name, ' ', p.Home.X, ' ', q.Name, ' ', q.Home.X, ' ', Distance(p.Home, Origin));
  with q do
  begin
    Age := Age + 1;
    Home.Y := 0;
  end;
  WriteLn(q.Age, ' ', q.Home.Y);
  cs := [clRed, clBlue];
  Include(cs, clGreen);
  Exclude(cs, clRed);
  for c := Low(TColor) to High(TColor) do
    Write(Ord(c), ':', c in cs, ' ');
  WriteLn;
  letters := ['a'..'e', 'x'];
  WriteLn('c' in letters, ' ', 'z' in letters, ' ', [clRed] <= [clRed, clBlue], ' ', cs = [clGreen, clBlue]);
  for d := 0 to 9 do
    counts[d] := d * d;
  WriteLn(counts[9], ' ', Low(TDigit), ' ', High(TDigit), ' ', SizeOf(Integer), ' ', SizeOf(TPoint));
end.
