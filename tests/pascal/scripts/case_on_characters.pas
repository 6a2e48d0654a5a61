// case on a Char selector: single characters, ranges of characters and lists of both.
// expect-output:
// lower upper digit other
// vowel consonant
procedure Classify(c: Char; var kinds: string);
begin
  case c of
    'a'..'z': kinds := kinds + 'lower ';
    'A'..'Z': kinds := kinds + 'upper ';
    '0'..'9': kinds := kinds + 'digit ';
  else
    kinds := kinds + 'other';
  end;
end;

function Kind(c: Char): string;
begin
  case c of
    'a', 'e', 'i', 'o', 'u': Result := 'vowel';
    'b'..'d', 'f'..'h', 'j'..'n', 'p'..'t', 'v'..'z': Result := 'consonant';
  end;
end;

var s: string;
begin
  s := '';
  Classify('q', s);
  Classify('Q', s);
  Classify('5', s);
  Classify('%', s);
  WriteLn(s);
  WriteLn(Kind('e') + ' ' + Kind('k'));
end.
