# Text building: a hundred thousand concatenations onto one text.
s = ''
for i in range(1, 100001):
    s = s + str(i % 10) + ','
print(len(s))
