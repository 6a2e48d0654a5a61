# Calls over an array: a recursive quicksort of 100000 pseudo-random integers, swapping
# through a function.
a = []


def swap(i, j):
    t = a[i]
    a[i] = a[j]
    a[j] = t


def partition(lo, hi):
    pivot = a[(lo + hi) // 2]
    swap((lo + hi) // 2, hi)
    i = lo
    for j in range(lo, hi):
        if a[j] < pivot:
            swap(i, j)
            i = i + 1
    swap(i, hi)
    return i


def sort(lo, hi):
    if lo < hi:
        p = partition(lo, hi)
        sort(lo, p - 1)
        sort(p + 1, hi)


seed = 12345
for _ in range(100000):
    seed = (seed * 16807) % 2147483647
    a.append(seed % 1000000)
sort(0, len(a) - 1)
print(a[0], a[50000], a[-1])
