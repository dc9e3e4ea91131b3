{ Nested integer loops with div, mod and xor. }
var
  i, j, s: Integer;
begin
  s := 0;
  for i := 1 to 4000 do
    for j := 1 to 1000 do
      s := s + (i xor j) mod 7 + j div 100;
  WriteLn(s);
end.
