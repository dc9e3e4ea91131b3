# Building texts by appending: one character at a time, then three pieces at a time (Python's own
# way, a list of pieces joined at the end).
t = "abcdefghijklmnopqrstuvwxyz"
parts = []
for i in range(1, 480001):
    k = i % 26
    parts.append(t[k:k + 1])
n = len("".join(parts))
parts = []
for i in range(1, 120001):
    k = i % 26
    parts.append(t[k:k + 2] + ";")
s = "".join(parts)
print(n + len(s))
print(s[999:1005])
