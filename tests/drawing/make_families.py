#!/usr/bin/python3
"""Writes fixed-column person records of generated families for the drawing
tests and benchmark: three and four generations, half-siblings, second
marriages, first-cousin marriages, a double first-cousin loop and parents
that the records leave out, each loop marked with its breakers.

make_families.py COUNT FILE [--ten]   (--ten: families of ten persons)
The loci are AFF and D1S1 of examples/linkprep-loci.dat.
"""
import random
import sys


class Family:
    def __init__(self, word, rng):
        self.word = word
        self.rng = rng
        self.people = []  # dicts: code, sex, father, mother, status, absent

    def add(self, sex, father='', mother='', status=' '):
        code = str(len(self.people) + 1)
        self.people.append(dict(code=code, sex=sex, father=father, mother=mother, status=status, absent=False))
        return code

    def get(self, code):
        return self.people[int(code) - 1]

    def couple(self, husband_parents=('', ''), wife_parents=('', '')):
        h = self.add('M', *husband_parents)
        w = self.add('F', *wife_parents)
        return h, w

    def children(self, father, mother, count):
        return [self.add(self.rng.choice('MF'), father, mother) for _ in range(count)]

    # A child married to a spouse from outside, with children of their own.
    def marry_out(self, child, count):
        spouse = self.add('F' if self.get(child)['sex'] == 'M' else 'M')
        father, mother = (child, spouse) if self.get(child)['sex'] == 'M' else (spouse, child)
        return self.children(father, mother, count)

    def generations(self, father, mother, depth, width):
        kids = self.children(father, mother, self.rng.randint(2, width))
        if depth > 1:
            for k in kids[: self.rng.randint(1, 2)]:
                grandchildren = self.marry_out(k, 0)
                spouse = self.people[-1]['code']
                f, m = (k, spouse) if self.get(k)['sex'] == 'M' else (spouse, k)
                self.generations(f, m, depth - 1, width)
        return kids

    def lines(self):
        out = []
        for p in self.people:
            if p['absent']:
                continue
            aff = self.rng.choice('0112')
            gt = ''.join(sorted(self.rng.choice('1234') + self.rng.choice('1234')))
            out.append('%-8s%-4s%s%-48s%-6s%s%-4s%-4s%-4s%-8s%-4s%-8s' % (
                self.word, p['code'], p['status'], '', '', p['sex'], p['father'], p['mother'],
                'AFF', aff, 'D1S1', gt))
        return out


def three_generations(f):
    h, w = f.couple()
    f.generations(h, w, 2, 3)


def four_generations(f):
    h, w = f.couple()
    f.generations(h, w, 3, 3)


def half_siblings(f):
    man = f.add('M')
    first = f.add('F')
    f.children(man, first, 2)
    second = f.add('F')
    kids = f.children(man, second, 2)
    f.marry_out(kids[0], 2)


def second_marriage(f):
    h, w = f.couple()
    kids = f.children(h, w, 3)
    daughter = f.get(kids[1])
    daughter['sex'] = 'F'
    first = f.add('M')
    f.children(first, kids[1], 2)
    second = f.add('M')
    f.children(second, kids[1], 1)


def cousin_marriage(f):
    h, w = f.couple()
    a, b = f.children(h, w, 2)
    f.get(a)['sex'] = 'M'
    f.get(b)['sex'] = 'F'
    wife = f.add('F')
    son = f.add('M', a, wife, '2')
    husband = f.add('M')
    daughter = f.add('F', husband, b)
    f.children(son, daughter, 2)


def double_first_cousins(f):
    a1, a2 = f.couple()
    c1, c2 = f.couple()
    b1 = f.add('M', a1, a2)
    b2 = f.add('M', a1, a2)
    d1 = f.add('F', c1, c2, '3')
    d2 = f.add('F', c1, c2)
    e1 = f.add('M', b1, d1, '2')
    e2 = f.add('F', b2, d2)
    f.children(e1, e2, 2)


def added_parent(f):
    h, w = f.couple()
    kids = f.children(h, w, 3)
    f.marry_out(kids[0], 2)
    f.get(w)['absent'] = True


KINDS = [three_generations, four_generations, half_siblings, second_marriage, cousin_marriage,
         double_first_cousins, added_parent]


def ten(f):
    """Ten persons: grandparents, three children with spouses, three grandchildren."""
    h, w = f.couple()
    kids = f.children(h, w, 3)
    for k in kids:
        f.marry_out(k, 1)


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    small = '--ten' in sys.argv[3:]
    rng = random.Random(27)
    lines = []
    for i in range(count):
        f = Family('G%d' % (i + 1), rng)
        (ten if small else KINDS[i % len(KINDS)])(f)
        if not small and i % 5 == 0:
            f.get('1')['status'] = '1'  # a proband
        lines += f.lines()
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
