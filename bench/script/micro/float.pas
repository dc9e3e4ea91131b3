{ A floating-point loop: multiply, add and divide on doubles. }
var
  i: Integer;
  x, y, z: Double;
begin
  x := 0.0;
  y := 1.0;
  z := 0.0;
  for i := 1 to 4000000 do
  begin
    x := x + i * 0.5;
    y := y * 1.0000001;
    z := z + x / y;
  end;
  WriteLn(FormatFloat('0.000000E+00', z));
end.
