// Records, enumerations, sets with in, static arrays (by number and by enumeration), dynamic arrays, Low/High; records are copied on assignment, dynamic arrays shared.
// expect-output:
// 3,4 origin 0,0
// green 1 blue
// in: yes no
// set: 2 members
// static 10..12: 6
// dynamic: 0 1 4 9 16
// copies: 99 3
// matrix 5 5
// length after shrink 2
type
  TPt = record
    x, y: Integer;
  end;
  TColour = (red, green, blue);
  TColours = set of TColour;
var
  p, q: TPt;
  col: TColour;
  cs: TColours;
  a: array[10..12] of Integer;
  d, e: array of Integer;
  m: array[0..2, 0..2] of Integer;
  names: array[TColour] of string;
  i, sum: Integer;
  s: string;
begin
  p.x := 3;
  p.y := 4;
  WriteLn(IntToStr(p.x) + ',' + IntToStr(p.y) + ' origin ' + IntToStr(q.x) + ',' + IntToStr(q.y));
  names[red] := 'red';
  names[green] := 'green';
  names[blue] := 'blue';
  col := green;
  WriteLn(names[col] + ' ' + IntToStr(Ord(col)) + ' ' + names[Succ(col)]);
  cs := [red, blue];
  s := 'in:';
  if red in cs then s := s + ' yes' else s := s + ' no';
  if green in cs then s := s + ' yes' else s := s + ' no';
  WriteLn(s);
  cs := cs + [green] - [red];
  sum := 0;
  for col := red to blue do
    if col in cs then Inc(sum);
  WriteLn('set: ' + IntToStr(sum) + ' members');
  for i := Low(a) to High(a) do a[i] := i - 9;
  WriteLn('static 10..12: ' + IntToStr(a[10] + a[11] + a[12]));
  SetLength(d, 5);
  s := 'dynamic:';
  for i := 0 to High(d) do
  begin
    d[i] := i * i;
    s := s + ' ' + IntToStr(d[i]);
  end;
  WriteLn(s);
  e := d;
  e[0] := 99;
  q := p;
  q.x := 100;
  WriteLn('copies: ' + IntToStr(d[0]) + ' ' + IntToStr(p.x));
  m[1, 2] := 5;
  WriteLn('matrix ' + IntToStr(m[1][2]) + ' ' + IntToStr(m[1, 2]));
  SetLength(d, 2);
  WriteLn('length after shrink ' + IntToStr(Length(d)));
end.
