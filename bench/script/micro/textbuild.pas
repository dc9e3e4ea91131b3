{ Building texts by appending to a variable: one character at a time, then three pieces at a time. }
var
  s, t: String;
  i, n: Integer;
begin
  t := 'abcdefghijklmnopqrstuvwxyz';
  s := '';
  for i := 1 to 480000 do
    s := s + Copy(t, i mod 26 + 1, 1);
  n := Length(s);
  s := '';
  for i := 1 to 120000 do
    s := s + Copy(t, i mod 26 + 1, 2) + ';';
  WriteLn(n + Length(s));
  WriteLn(Copy(s, 1000, 6));
end.
