// Each statement kind: if/else, case with lists, ranges, texts and else, while, repeat, for up and down, break and continue.
// expect-output:
// if: big
// case: 2-4
// case: ten
// case: other
// while: 1 2 4 8
// repeat: 3
// for: 1 2 3
// downto: 3 2 1
// break/continue: 1 3 5
// text case: yes
procedure ShowCase(n: Integer);
begin
  case n of
    1: WriteLn('case: one');
    2..4, 6: WriteLn('case: 2-4');
    10: WriteLn('case: ten');
  else
    WriteLn('case: other');
  end;
end;

var i, n: Integer; s: string;
begin
  n := 7;
  if n > 5 then WriteLn('if: big') else WriteLn('if: small');
  ShowCase(3);
  ShowCase(10);
  ShowCase(99);
  s := '';
  n := 1;
  while n < 10 do
  begin
    s := s + ' ' + IntToStr(n);
    n := n * 2;
  end;
  WriteLn('while:' + s);
  n := 0;
  repeat
    Inc(n);
  until n >= 3;
  WriteLn('repeat: ' + IntToStr(n));
  s := '';
  for i := 1 to 3 do s := s + ' ' + IntToStr(i);
  WriteLn('for:' + s);
  s := '';
  for i := 3 downto 1 do s := s + ' ' + IntToStr(i);
  WriteLn('downto:' + s);
  s := '';
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then continue;
    if i > 5 then break;
    s := s + ' ' + IntToStr(i);
  end;
  WriteLn('break/continue:' + s);
  case 'abc' of
    'x': WriteLn('text case: no');
    'abc': WriteLn('text case: yes');
  end;
end.
