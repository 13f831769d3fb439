#!/usr/bin/python3
"""Checks linkprep's SVG drawings against the records they were drawn from.

check_drawings.py RECORDS STEM [FAMILY...]
For every family (or those named), STEM-FAMILY.svg must show: one symbol
per person of the records and per parent they leave out, of the shape of
its sex and the fill of its AFF status; every child below both parents and
hung by its sibship line from their marriage, siblings left to right
in file order; no two symbols overlapping;
a double line exactly where the spouses share an ancestor; each loop
breaker once, both as a child of its parents and as a spouse.
Prints what is wrong and exits 1, or exits 0.
"""
import collections
import math
import re
import sys
import xml.etree.ElementTree as ET

NS = '{http://www.w3.org/2000/svg}'
HALF = 14.0  # half the symbol's side
problems = []


def problem(family, text):
    problems.append('%s: %s' % (family, text))


def read_records(path):
    families = collections.OrderedDict()
    for line in open(path, encoding='latin-1'):
        line = line.rstrip('\r\n')
        if not line.strip():
            continue
        line = line.ljust(100)
        word = line[0:8].split()[0]
        person = dict(code=line[8:12].strip(), status=line[12], sex=line[67], father=line[68:72].strip(),
                      mother=line[72:76].strip(), aff='')
        for k in range(76, len(line) - 11, 12):
            if line[k:k + 4].strip() == 'AFF':
                person['aff'] = line[k + 4:k + 12].strip()
        families.setdefault(word, collections.OrderedDict())[person['code']] = person
    return families


def with_added_parents(people):
    people = collections.OrderedDict(people)
    for p in list(people.values()):
        for parent, sex in ((p['father'], 'M'), (p['mother'], 'F')):
            if parent and parent not in people:
                people[parent] = dict(code=parent, status=' ', sex=sex, father='', mother='', aff='', added=True)
    return people


def ancestors(people, code, memo):
    if code not in memo:
        p = people[code]
        found = {code}
        for parent in (p['father'], p['mother']):
            if parent:
                found |= ancestors(people, parent, memo)
        memo[code] = found
    return memo[code]


def points_of(polyline):
    values = [float(v) for v in re.split(r'[ ,]+', polyline.get('points').strip())]
    return list(zip(values[0::2], values[1::2]))


def check_person(word, p, group):
    symbol = group[0]
    shape = {'M': 'rect', 'F': 'circle'}.get(p['sex'], 'polygon')
    if symbol.tag != NS + shape:
        problem(word, '%s is drawn as %s, not %s' % (p['code'], symbol.tag[len(NS):], shape))
    status = p['aff'][:1]
    want = {'2': 'affected', '1': 'unaffected'}.get(status, 'unknown')
    if group.get('data-affection') != want:
        problem(word, '%s shows %s, not %s' % (p['code'], group.get('data-affection'), want))
    if symbol.get('fill') != ('black' if want == 'affected' else 'white'):
        problem(word, '%s has the fill %s' % (p['code'], symbol.get('fill')))
    question = any(t.text == '?' for t in group.iter(NS + 'text'))
    if question != (want == 'unknown'):
        problem(word, '%s: a "?" %s' % (p['code'], 'missing' if want == 'unknown' else 'where the status is known'))
    if group.get('data-added') == 'yes' and not p.get('added'):
        problem(word, '%s is marked added' % p['code'])
    if p.get('added') and group.get('data-added') != 'yes':
        problem(word, '%s was added but is not marked so' % p['code'])
    labels = [t.text for t in group.iter(NS + 'text')]
    if p['code'] not in labels:
        problem(word, '%s is not labelled with its code' % p['code'])
    if p.get('added') and 'added' not in labels:
        problem(word, '%s is not labelled added' % p['code'])
    if p['status'] in '19' and p['status'] != ' ' and group.get('data-proband') != 'yes':
        problem(word, '%s is the proband but has no arrow' % p['code'])


def check_family(word, records, path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        problem(word, 'no drawing: %s' % e)
        return
    people = with_added_parents(records)
    groups = {}
    for g in root.iter(NS + 'g'):
        if g.get('class') == 'person':
            pid = g.get('id')
            if pid in groups:
                problem(word, '%s is drawn twice' % pid)
            groups[pid] = g
    key = lambda code: '%s:%s' % (word, code)
    if set(groups) != {key(c) for c in people}:
        problem(word, 'persons drawn %s, persons in the records %s' %
                (sorted(groups), sorted(key(c) for c in people)))
        return
    pos = {c: (float(groups[key(c)].get('data-x')), float(groups[key(c)].get('data-y'))) for c in people}
    for c, p in people.items():
        check_person(word, p, groups[key(c)])

    marriages = {}
    for g in root.iter(NS + 'g'):
        if g.get('class') == 'marriage':
            marriages[g.get('data-spouses')] = g
    sibships = {g.get('data-parents'): g for g in root.iter(NS + 'g') if g.get('class') == 'sibship'}
    memo = {}
    couples = collections.OrderedDict()
    for c, p in people.items():
        if p['father']:
            couples.setdefault((p['father'], p['mother']), []).append(c)
    for (f, m), kids in couples.items():
        spouses = '%s %s' % (key(f), key(m))
        g = marriages.get(spouses)
        s = sibships.get(spouses)
        if g is None or s is None:
            problem(word, 'no marriage or sibship of %s' % spouses)
            continue
        lines = g.findall(NS + 'polyline')
        share = bool(ancestors(people, f, memo) & ancestors(people, m, memo))
        if (g.get('data-consanguineous') == 'yes') != share or len(lines) != (2 if share else 1):
            problem(word, 'the marriage %s is drawn with %d lines, consanguineous %s' % (spouses, len(lines), share))
        for line in lines:
            ends = points_of(line)
            for end, spouse in ((ends[0], None), (ends[-1], None)):
                near = min(math.dist(end, pos[x]) for x in (f, m))
                if near > HALF + 3.5:
                    problem(word, 'the marriage line %s ends away from the spouses' % spouses)
        hang = (float(g.get('data-hang-x')), float(g.get('data-hang-y')))
        if s.get('data-children').split() != [key(k) for k in kids]:
            problem(word, 'the sibship of %s holds %s, not the children in file order' %
                    (spouses, s.get('data-children')))
        d = s.find(NS + 'path').get('d')
        first = re.match(r'M([-\d.]+),([-\d.]+)', d)
        if not first or math.dist((float(first.group(1)), float(first.group(2))), hang) > 0.11:
            problem(word, 'the sibship of %s does not hang from the marriage' % spouses)
        drops = re.findall(r'M([-\d.]+),([-\d.]+) V([-\d.]+)', d)
        bar = re.search(r'M([-\d.]+),([-\d.]+) H([-\d.]+)', d)
        lo, hi, bar_y = float(bar.group(1)), float(bar.group(3)), float(bar.group(2))
        if not lo - 0.11 <= hang[0] <= hi + 0.11:
            problem(word, 'the sibship bar of %s misses the line from the marriage' % spouses)
        xs = [pos[k][0] for k in kids]
        if xs != sorted(xs):
            problem(word, 'the children of %s do not stand in file order' % spouses)
        for k in kids:
            x, y = pos[k]
            if not (y > pos[f][1] and y > pos[m][1]):
                problem(word, '%s is not below both parents' % k)
            if not any(abs(float(dx) - x) < 0.11 and abs(float(dy) - bar_y) < 0.11 and
                       abs(float(end) - (y - HALF)) < 0.11 for dx, dy, end in drops) or not lo - 0.11 <= x <= hi + 0.11:
                problem(word, '%s does not hang from the sibship bar of %s' % (k, spouses))
    if set(marriages) != {'%s %s' % (key(f), key(m)) for f, m in couples}:
        problem(word, 'marriages drawn that the records do not make')

    codes = list(people)
    for i, a in enumerate(codes):
        for b in codes[i + 1:]:
            if abs(pos[a][0] - pos[b][0]) < 2 * HALF and abs(pos[a][1] - pos[b][1]) < 2 * HALF:
                problem(word, 'the symbols of %s and %s overlap' % (a, b))

    for c, p in people.items():
        if p['status'] not in '2345678':
            continue
        g = groups[key(c)]
        if g.get('data-loop-breaker') != 'yes':
            problem(word, 'loop breaker %s is not marked' % c)
        as_child = any(key(c) in s.get('data-children').split() for s in sibships.values())
        as_spouse = any(key(c) in spouses.split() for spouses in marriages)
        if (p['father'] and not as_child) or not as_spouse:
            problem(word, 'the places of loop breaker %s are not joined' % c)


def main():
    families = read_records(sys.argv[1])
    stem = sys.argv[2]
    wanted = sys.argv[3:] or list(families)
    for word in wanted:
        check_family(word, families[word], '%s-%s.svg' % (stem, word))
    for p in problems:
        print(p)
    print('%d families checked, %d problems' % (len(wanted), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
