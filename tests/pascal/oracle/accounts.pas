program Bank;
{$APPTYPE CONSOLE}
uses SysUtils;

type
  EInsufficientFunds = class(Exception);
  TAccount = record
    Owner: string;
    Balance: Double;
  end;
  TAccounts = array of TAccount;
  TOp = (opDeposit, opWithdraw);

var
  Accounts: TAccounts;
  i: Integer;
  Total: Double;
  Op: TOp;
  Msg: string;

procedure AddAccount(const AOwner: string; AInitial: Double);
begin
  SetLength(Accounts, Length(Accounts) + 1);
  Accounts[High(Accounts)].Owner := AOwner;
  Accounts[High(Accounts)].Balance := AInitial;
end;

procedure Apply(Index: Integer; AOp: TOp; Amount: Double);
begin
  case AOp of
    opDeposit:
      Accounts[Index].Balance := Accounts[Index].Balance + Amount;
    opWithdraw:
      begin
        if Amount > Accounts[Index].Balance then
          raise EInsufficientFunds.CreateFmt('%s cannot withdraw %.2f', [Accounts[Index].Owner, Amount]);
        Accounts[Index].Balance := Accounts[Index].Balance - Amount;
      end;
  end;
end;

function Describe(const A: TAccount): string;
begin
  Result := Format('%-8s %10.2f', [A.Owner, A.Balance]);
end;

begin
  AddAccount('Alice', 100);
  AddAccount('Bob', 50.5);
  AddAccount('Carol', 0);
  Apply(0, opWithdraw, 30);
  Apply(2, opDeposit, 12.25);
  try
    Apply(1, opWithdraw, 80);
  except
    on E: EInsufficientFunds do
      Writeln('Error: ', E.Message);
  end;
  Total := 0;
  for i := 0 to High(Accounts) do
  begin
    Writeln(Describe(Accounts[i]));
    Total := Total + Accounts[i].Balance;
  end;
  Writeln('Total: ', Total:0:2);
  Writeln('Average: ', FormatFloat('0.000', Total / Length(Accounts)));
  for Op := Low(TOp) to High(TOp) do
    Writeln(Ord(Op));
  Msg := '';
  i := 10;
  while i > 0 do
  begin
    Msg := Msg + Chr(Ord('A') + i - 1);
    i := i - 3;
  end;
  Writeln(Msg, ' ', Length(Msg), ' ', Pos('D', Msg), ' ', LowerCase(Msg));
  Writeln(IntToStr(Round(Total)) + '!', ' ', Trunc(Total) div 7, ' ', Trunc(Total) mod 7);
end.
