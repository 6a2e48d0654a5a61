program Sieve;
{$APPTYPE CONSOLE}
{$R+}
uses
  SysUtils;

const
  N = 100;

type
  TStack = record
    Items: array of Integer;
    Count: Integer;
  end;

var
  IsPrime: array[2..N] of Boolean;
  i, j, Count: Integer;
  Line: string;
  St: TStack;
  Words: TArray<string>;

procedure Push(var S: TStack; V: Integer);
begin
  if S.Count = Length(S.Items) then
    SetLength(S.Items, S.Count * 2 + 1);
  S.Items[S.Count] := V;
  Inc(S.Count);
end;

function Pop(var S: TStack): Integer;
begin
  Dec(S.Count);
  Result := S.Items[S.Count];
end;

procedure BubbleSort(var A: array of Integer);
var
  i, j, t: Integer;
begin
  for i := High(A) downto Low(A) + 1 do
    for j := Low(A) to i - 1 do
      if A[j] > A[j + 1] then
      begin
        t := A[j];
        A[j] := A[j + 1];
        A[j + 1] := t;
      end;
end;

var
  Data: array[0..7] of Integer = (5, 3, 9, 1, 7, 2, 8, 6);
  Letters: array['a'..'e'] of Integer;
  ch: Char;
begin
  for i := 2 to N do
    IsPrime[i] := True;
  for i := 2 to N do
    if IsPrime[i] then
    begin
      j := i * i;
      while j <= N do
      begin
        IsPrime[j] := False;
        j := j + i;
      end;
    end;
  Count := 0;
  Line := '';
  for i := 2 to N do
    if IsPrime[i] then
    begin
      Inc(Count);
      Line := Line + IntToStr(i) + ' ';
    end;
  Writeln('Primes: ', Count);
  Writeln(Trim(Line));
  St.Count := 0;
  for i := 1 to 5 do
    Push(St, i * i);
  Write('Popped:');
  while St.Count > 0 do
    Write(' ', Pop(St));
  Writeln;
  BubbleSort(Data);
  for i := Low(Data) to High(Data) do
    Write(Data[i], ' ');
  Writeln;
  for ch := 'a' to 'e' do
    Letters[ch] := Ord(ch) - Ord('a');
  Writeln(Letters['c'], ' ', Format('%-6s|%6.2f|%3d%%', ['ab', 12.345, 50]));
  Writeln(Format('%s has %d chars', [Line, Length(Line)]));
end.
