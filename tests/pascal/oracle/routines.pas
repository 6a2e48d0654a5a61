program Routines;
{$APPTYPE CONSOLE}
uses SysUtils;
var
  a, b, calls: Integer;
  s: string;

function Twice(x: Integer): Integer; overload;
begin
  Result := x * 2;
end;

function Twice(const x: string): string; overload;
begin
  Result := x + x;
end;

function Twice(x: Double): Double; overload;
begin
  Result := x * 2;
end;

function Greet(const name: string; const greeting: string = 'Hello'; times: Integer = 1): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to times do
    Result := Result + greeting + ', ' + name + '! ';
end;

procedure Swap(var x, y: Integer);
var
  t: Integer;
begin
  t := x;
  x := y;
  y := t;
end;

function IsEven(n: Integer): Boolean; forward;

function IsOdd(n: Integer): Boolean;
begin
  Inc(calls);
  if n = 0 then
    Result := False
  else
    Result := IsEven(n - 1);
end;

function IsEven(n: Integer): Boolean;
begin
  Inc(calls);
  if n = 0 then
    Result := True
  else
    Result := IsOdd(n - 1);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Exit(n);
  Result := Fib(n - 1) + Fib(n - 2);
end;

function Outer(n: Integer): Integer;
var
  acc: Integer;

  procedure Add(k: Integer);
  begin
    acc := acc + k * n;
  end;

begin
  acc := 0;
  Add(1);
  Add(2);
  Result := acc;
end;

function Depth(n: Integer): Integer;
begin
  if n = 0 then
    Result := 0
  else
    Result := Depth(n - 1) + 1;
end;

begin
  WriteLn(Twice(21), ' ', Twice('ab'), ' ', Twice(1.25):0:2);
  WriteLn(Greet('Ann'));
  WriteLn(Greet('Bob', 'Hi', 2));
  a := 1;
  b := 2;
  Swap(a, b);
  WriteLn(a, ' ', b);
  calls := 0;
  WriteLn(IsEven(10), ' ', IsOdd(7), ' ', calls);
  WriteLn(Fib(20), ' ', Outer(5), ' ', Depth(20000));
  s := Format('%s-%d', ['x', 7]);
  WriteLn(s);
end.
