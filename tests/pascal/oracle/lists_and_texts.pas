program Misc;
{$APPTYPE CONSOLE}
uses SysUtils;
type
  TShape = (Circle, Square, Triangle);
  TNode = record
    Value: Integer;
    Next: Integer;
  end;
const
  ShapeNames: array[TShape] of string = ('circle', 'square', 'triangle');
  Max_Items = 5;
var
  Nodes: array[1..Max_Items] of TNode;
  Head, Cur, i: Integer;
  Shape: TShape;
  S: string;
  Ch: Char;
  Vowels, Consonants: Integer;
  Found: Boolean;
  X: Integer = 10;

function Factorial(N: Integer): Int64;
begin
  if N <= 1 then
    Result := 1
  else
    Result := N * Factorial(N - 1);
end;

function Reverse(const S: string): string;
var
  I: Integer;
begin
  SetLength(Result, Length(S));
  for I := 1 to Length(S) do
    Result[I] := S[Length(S) - I + 1];
end;

function IsPalindrome(S: string): Boolean;
begin
  S := LowerCase(S);
  Result := S = Reverse(S);
end;

begin
  for Shape := Low(TShape) to High(TShape) do
    WriteLn(Ord(Shape), ' ', ShapeNames[Shape]);
  Head := 0;
  for i := 1 to Max_Items do
  begin
    Nodes[i].Value := i * 11;
    Nodes[i].Next := Head;
    Head := i;
  end;
  Cur := Head;
  S := '';
  while Cur <> 0 do
  begin
    S := S + IntToStr(Nodes[Cur].Value) + ' ';
    Cur := Nodes[Cur].Next;
  end;
  WriteLn(S);
  WriteLn(Factorial(20));
  WriteLn(Reverse('Delphi'), ' ', IsPalindrome('Level'), ' ', IsPalindrome('Pascal'));
  Vowels := 0;
  Consonants := 0;
  for Ch in 'Programming in Pascal' do
    if CharInSet(UpCase(Ch), ['A', 'E', 'I', 'O', 'U']) then
      Inc(Vowels)
    else if Ch in ['A'..'Z', 'a'..'z'] then
      Inc(Consonants);
  WriteLn(Vowels, ' ', Consonants, ' ', X);
  Found := False;
  i := 0;
  repeat
    Inc(i);
    if i * i > 50 then
      Found := True;
  until Found or (i >= 100);
  WriteLn(i, ' ', Found);
  WriteLn(Format('[%3d] [%-3d] [%03d] [%x] [%.1f]', [5, 5, 5, 255, 2.25]));
  WriteLn(Format('%d%% done, %s', [75, QuotedStr('ok')]));
  WriteLn(High(Nodes), ' ', Low(Nodes), ' ', Length(Nodes));
end.
