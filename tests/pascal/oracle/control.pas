program Control;
{$APPTYPE CONSOLE}
uses SysUtils;
var
  i, j, n, total: Integer;
  s: string;
  ch: Char;
begin
  total := 0;
  for i := 10 downto 1 do
  begin
    if i mod 3 = 0 then
      Continue;
    if i = 2 then
      Break;
    total := total + i;
  end;
  WriteLn(total);
  n := 27;
  j := 0;
  while n <> 1 do
  begin
    if Odd(n) then
      n := 3 * n + 1
    else
      n := n div 2;
    Inc(j);
  end;
  WriteLn('steps ', j);
  i := 0;
  repeat
    Inc(i, 7);
  until i > 30;
  WriteLn(i);
  for i := 1 to 12 do
    case i of
      1, 2: Write('low ');
      3..5: Write('mid ');
      6: ;
      10..12: Write('top ');
    else
      Write('? ');
    end;
  WriteLn;
  s := '';
  for ch := 'a' to 'e' do
    case ch of
      'a', 'e': s := s + UpCase(ch);
    else
      s := s + ch;
    end;
  WriteLn(s);
  total := 0;
  for i := 1 to 100 do
    for j := 1 to 100 do
      if (i * j) mod 7 = 0 then
        Inc(total)
      else if (i + j) mod 11 = 0 then
        Dec(total);
  WriteLn(total);
  if (total > 0) and not (total > 100000) or False then
    WriteLn('yes')
  else
    WriteLn('no');
end.
