# Integer arithmetic: ten million rounds of a small mix of operations.
s = 0
for i in range(1, 10000001):
    s = (s + i * 3 - (i // 7)) % 1000003
print(s)
