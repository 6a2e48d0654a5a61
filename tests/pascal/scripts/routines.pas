// Script procedures and functions: value, const and var parameters, Result, the function's own name, Exit, recursion and forward declarations.
// expect-output:
// 120
// 7 8
// swap: b a
// first even: 4
// odd(7)
// 55
// exit value 9
// deep 900
function Fact(n: Integer): Integer;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

procedure Bump(var a: Integer; b: Integer);
begin
  a := a + 1;
  b := b + 1;
end;

procedure Swap(var x, y: string);
var t: string;
begin
  t := x;
  x := y;
  y := t;
end;

function FirstEven(const items: array of Integer): Integer;
var i: Integer;
begin
  Result := -1;
  for i := 0 to High(items) do
    if items[i] mod 2 = 0 then
    begin
      Result := items[i];
      Exit;
    end;
end;

function IsOdd(n: Integer): Boolean; forward;

function IsEven(n: Integer): Boolean;
begin
  if n = 0 then IsEven := True else IsEven := IsOdd(n - 1);
end;

function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then IsOdd := False else IsOdd := IsEven(n - 1);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function Nine: Integer;
begin
  Exit(9);
  Result := 1;
end;

function Depth(n: Integer): Integer;
begin
  if n = 0 then Result := 0 else Result := 1 + Depth(n - 1);
end;

var a, b: Integer; x, y: string; d: array of Integer;
begin
  WriteLn(IntToStr(Fact(5)));
  a := 7;
  b := 7;
  Bump(a, b);
  WriteLn(IntToStr(b) + ' ' + IntToStr(a));
  x := 'a';
  y := 'b';
  Swap(x, y);
  WriteLn('swap: ' + x + ' ' + y);
  SetLength(d, 4);
  d[0] := 1; d[1] := 3; d[2] := 4; d[3] := 6;
  WriteLn('first even: ' + IntToStr(FirstEven(d)));
  if IsOdd(7) then WriteLn('odd(7)');
  WriteLn(IntToStr(Fib(10)));
  WriteLn('exit value ' + IntToStr(Nine));
  WriteLn('deep ' + IntToStr(Depth(900)));
end.
