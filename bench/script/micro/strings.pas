{ String concatenation, Copy and Pos. }
var
  s, t: String;
  i, n: Integer;
begin
  s := '';
  for i := 1 to 20000 do
    s := s + Chr(97 + i mod 26);
  n := 0;
  for i := 1 to 1000000 do
  begin
    t := Copy(s, i mod 19000 + 1, 40);
    if Pos('xyz', t) > 0 then
      n := n + 1;
    n := n + Length(t) - 40;
  end;
  WriteLn(n);
end.
