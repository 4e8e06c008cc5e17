#!/usr/bin/env python3
"""Deterministic workloads at raeval's limits, for bench/run.py.

Each workload is a folder with the database file (query on its first line),
a CSV copy of every relation of the database, and an SQL script that makes
the sqlite3 shell import those copies and compute the same rows.
"""

import argparse
import os
import random
import sys
from dataclasses import dataclass, field

WORDS = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
         "hotel", "india", "juliet", "kilo", "lima", "mike", "november"]


@dataclass
class Relation:
    name: str
    columns: list  # (name, "int" or "char(N)")
    rows: list = field(default_factory=list)  # lists of field texts

    def header(self):
        return f"{self.name}({', '.join(f'{n} {t}' for n, t in self.columns)})"


@dataclass
class Workload:
    name: str
    query: str
    relations: list
    sql: str  # a SELECT giving the same rows as the query
    options: list = field(default_factory=list)  # raeval's, before DATABASE


def word(rng):
    return rng.choice(WORDS)


def text_column(rng, width):
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return "".join(rng.choice(letters) for _ in range(rng.randint(1, width)))


def load_and_copy(rng):
    columns = [("id", "int"), ("name", "char(16)"), ("city", "char(10)"),
               ("qty", "int"), ("price", "int"), ("note", "char(32)")]
    relations = []
    for t in range(200):
        relation = Relation(f"T{t:03d}", columns)
        for i in range(2000):
            relation.rows.append([str(i), text_column(rng, 16), word(rng),
                                  str(rng.randint(0, 999)), str(rng.randint(0, 99999)),
                                  text_column(rng, 32)])
        relations.append(relation)
    return Workload("load-20MB", "T195", relations, "SELECT * FROM T195")


def project(rng):
    columns = [("k1", "int"), ("k2", "char(8)"), ("k3", "int"), ("x1", "int"),
               ("x2", "char(10)"), ("x3", "int"), ("x4", "char(6)"), ("x5", "int")]
    relation = Relation("R", columns)
    for _ in range(10000):
        relation.rows.append([str(rng.randint(0, 20)), word(rng), str(rng.randint(0, 5)),
                              str(rng.randint(0, 10**6)), text_column(rng, 10),
                              str(rng.randint(-500, 500)), text_column(rng, 6),
                              str(rng.randint(0, 9))])
    return Workload("project", "project(R, k2, k1, k3)", [relation],
                    "SELECT DISTINCT k2, k1, k3 FROM R ORDER BY k2, k1, k3")


def overlapping_pair(rng):
    columns = [("id", "int"), ("name", "char(10)"), ("score", "int"), ("city", "char(8)")]
    made = {}

    def row(i):
        if i not in made:
            made[i] = [str(i), text_column(rng, 10), str(rng.randint(0, 1000)), word(rng)]
        return made[i]

    a, b = Relation("A", columns), Relation("B", columns)
    a.rows = [row(i) for i in range(5000)]
    b.rows = [row(i) for i in range(2500, 7500)]
    rng.shuffle(a.rows)
    rng.shuffle(b.rows)
    return [a, b]


def union(rng):
    return Workload("union", "union(A, B)", overlapping_pair(rng),
                    "SELECT * FROM A UNION SELECT * FROM B")


def minus(rng):
    return Workload("minus", "minus(A, B)", overlapping_pair(rng),
                    "SELECT * FROM A EXCEPT SELECT * FROM B")


def product(rng):
    a = Relation("A", [(f"a{i}", "int" if i % 2 == 0 else "char(8)") for i in range(5)])
    b = Relation("B", [(f"b{i}", "int" if i % 2 == 0 else "char(8)") for i in range(5)])
    for relation in (a, b):
        for _ in range(100):
            relation.rows.append([str(rng.randint(0, 10**5)) if i % 2 == 0 else text_column(rng, 8)
                                  for i in range(5)])
    return Workload("product", "product(A, B)", [a, b], "SELECT * FROM A, B")


def condition(rng, leaves, columns):
    """A random condition of `leaves` comparisons, as (raeval, SQL) texts."""
    if leaves == 1:
        name, kind = rng.choice(columns)
        if kind == "int":
            op, sql = rng.choice([("LT", "<"), ("LTE", "<="), ("GT", ">"), ("GTE", ">="),
                                  ("EQ", "="), ("NEQ", "<>")])
            value = str(rng.randint(0, 20))
            return f"{op}({name}, {value})", f"{name} {sql} {value}"
        op, sql = rng.choice([("EQ", "="), ("NEQ", "<>"), ("LT", "<"), ("GTE", ">=")])
        value = word(rng)
        return f"{op}({name}, {value})", f"{name} {sql} '{value}'"
    if rng.random() < 0.2:
        inner, inner_sql = condition(rng, leaves, columns)
        return f"NOT({inner})", f"NOT ({inner_sql})"
    split = rng.randint(1, leaves - 1)
    left, left_sql = condition(rng, split, columns)
    right, right_sql = condition(rng, leaves - split, columns)
    op = rng.choice(["AND", "OR"])
    return f"{op}({left}, {right})", f"({left_sql}) {op} ({right_sql})"


def select(rng):
    columns = [("a", "int"), ("b", "char(10)"), ("c", "int"), ("d", "char(10)"),
               ("e", "int"), ("f", "int"), ("g", "char(10)"), ("h", "int")]
    relation = Relation("R", columns)
    for _ in range(10000):
        relation.rows.append([str(rng.randint(0, 20)) if kind == "int" else word(rng)
                              for _, kind in columns])
    text, sql = condition(rng, 20, columns)
    return Workload("select", f"select(R, {text})", [relation], f"SELECT * FROM R WHERE {sql}")


def wide(rng):
    columns = [(f"c{i}", "int" if i % 2 == 0 else "char(8)") for i in range(50)]
    relation = Relation("R", columns)
    for _ in range(10000):
        relation.rows.append([str(rng.randint(0, 3)) if i < 6 and i % 2 == 0
                              else word(rng) if i < 6
                              else str(rng.randint(0, 10**6)) if i % 2 == 0
                              else text_column(rng, 8) for i in range(50)])
    names = [f"c{i}" for i in range(25)]
    return Workload("wide", f"project(R, {', '.join(names)})", [relation],
                    f"SELECT DISTINCT {', '.join(names)} FROM R ORDER BY {', '.join(names)}")


def deep(rng, levels):
    """select and rename in turn, `levels` deep, over a small relation."""
    relation = Relation("R", [("a", "int"), ("b", "char(6)")])
    relation.rows = [[str(i), word(rng)] for i in range(200)]
    query, names, bounds = "R", ("a", "b"), []
    for level in range(levels):
        if level % 2 == 0:
            bound = level * 100 // levels
            bounds.append(bound)
            query = f"select({query}, GTE({names[0]}, {bound}))"
        else:
            names = ("x", "y") if names[0] == "a" else ("a", "b")
            query = f"rename({query}, S{level}({names[0]}, {names[1]}))"
    where = " AND ".join(f"a >= {bound}" for bound in bounds)
    return Workload(f"deep-{levels}", query, [relation], f"SELECT * FROM R WHERE {where}")


# Joins need the product's row limit raised: it holds whatever the join gives.
JOIN_OPTIONS = ["--row-limit", "100000000"]


def equi_join(rng, n):
    """Each employee with its department, by a foreign key."""
    emp = Relation("Emp", [("eid", "int"), ("name", "char(10)"), ("did", "int")])
    emp.rows = [[str(i), text_column(rng, 10), str(rng.randrange(n))] for i in range(n)]
    dept = Relation("Dept", [("did", "int"), ("dname", "char(10)"), ("city", "char(8)")])
    dept.rows = [[str(i), text_column(rng, 10), word(rng)] for i in range(n)]
    rng.shuffle(dept.rows)
    return Workload(f"equi-join-{n}",
                    "select(product(Emp, rename(Dept, D(did2, dname, city))), EQ(did, did2))",
                    [emp, dept], "SELECT * FROM Emp e, Dept d WHERE e.did = d.did", JOIN_OPTIONS)


def three_way_join(rng, n):
    """The sailors who reserved a red boat: a join of a join."""
    sailors = Relation("Sailors", [("sid", "int"), ("sname", "char(10)"), ("rating", "int")])
    sailors.rows = [[str(i), text_column(rng, 10), str(rng.randrange(11))] for i in range(n)]
    reserves = Relation("Reserves", [("sid", "int"), ("bid", "int"), ("day", "char(10)")])
    reserves.rows = [[str(rng.randrange(n)), str(rng.randrange(n)), f"2026-{rng.randrange(1, 13):02d}"]
                     for _ in range(n)]
    boats = Relation("Boats", [("bid", "int"), ("bname", "char(10)"), ("color", "char(8)")])
    boats.rows = [[str(i), text_column(rng, 10), rng.choice(["red", "green", "blue", "white"])]
                  for i in range(n)]
    query = ("project(select(product(select(product(Sailors, rename(Reserves, R(rsid, rbid, day))), "
             "EQ(sid, rsid)), rename(Boats, B(bid2, bname, color))), AND(EQ(rbid, bid2), "
             "EQ(color, red))), sname)")
    sql = ("SELECT DISTINCT s.sname FROM Sailors s, Reserves r, Boats b "
           "WHERE s.sid = r.sid AND r.bid = b.bid AND b.color = 'red'")
    return Workload(f"three-way-join-{n}", query, [sailors, reserves, boats], sql, JOIN_OPTIONS)


def self_join(rng, n):
    """The pairs of rows that agree in a column of a hundred values."""
    relation = Relation("R", [("a", "int"), ("b", "int"), ("c", "char(8)")])
    relation.rows = [[str(i), str(rng.randrange(100)), word(rng)] for i in range(n)]
    rows = n * n // 100
    return Workload(f"self-join-{n}",
                    "select(product(R, rename(R, S(a2, b2, c2))), EQ(b, b2))", [relation],
                    "SELECT * FROM R r, R s WHERE r.b = s.b",
                    ["--row-limit", str(max(n * n, 2 * rows))])


def division(rng, spelled_out):
    """The sailors who reserved every boat, over 100000 reservations: divide,
    or its definition by the six."""
    boats = Relation("Boats", [("bid", "int")])
    boats.rows = [[str(b)] for b in range(20)]
    reserves = Relation("Reserves", [("sid", "int"), ("bid", "int")])
    pairs = set()
    while len(pairs) < 100000:
        sid = rng.randrange(6000)
        # A sailor in twenty reserves every boat.
        for bid in (range(20) if sid % 20 == 0 else [rng.randrange(20)]):
            pairs.add((sid, bid))
    reserves.rows = [[str(s), str(b)] for s, b in sorted(pairs)]
    rng.shuffle(reserves.rows)
    query = "divide(Reserves, Boats)" if not spelled_out else (
        "minus(project(Reserves, sid), project(minus(product(project(Reserves, sid), "
        "project(Boats, bid)), project(Reserves, sid, bid)), sid))")
    sql = ("SELECT sid FROM Reserves GROUP BY sid "
           "HAVING COUNT(DISTINCT bid) = (SELECT COUNT(*) FROM Boats)")
    return Workload("divide-100000" if not spelled_out else "division-by-six-100000", query,
                    [reserves, boats], sql, ["--row-limit", "10000000"])


def theta_join(rng):
    """A join of two 10000-row relations on an LT between a column of each,
    keeping at most 10000 rows."""
    a = Relation("A", [("x", "int"), ("p", "char(8)")])
    a.rows = [[str(i), word(rng)] for i in range(10000)]
    b = Relation("B", [("y", "int"), ("q", "char(8)")])
    b.rows = [[str(i - 9999), word(rng)] for i in range(10000)]
    return Workload("theta-join-10000", "join(A, B, LT(x, y))", [a, b],
                    "SELECT * FROM A, B WHERE x < y", ["--row-limit", "10000000"])


def big_equi_join(rng):
    """join(A, B, EQ(a, b)) over two 100000-row relations."""
    a = Relation("A", [("a", "int"), ("p", "char(8)")])
    a.rows = [[str(rng.randrange(100000)), text_column(rng, 8)] for _ in range(100000)]
    b = Relation("B", [("b", "int"), ("q", "char(8)")])
    b.rows = [[str(i), text_column(rng, 8)] for i in range(100000)]
    rng.shuffle(b.rows)
    return Workload("join-100000", "join(A, B, EQ(a, b))", [a, b],
                    "SELECT * FROM A, B WHERE a = b", ["--row-limit", "10000000"])


def sql_type(kind):
    return "INTEGER" if kind == "int" else "TEXT"


def write(workload, folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "database.db"), "w") as out:
        out.write(workload.query + "\n")
        for relation in workload.relations:
            out.write(relation.header() + "\n")
            out.writelines(",".join(row) + "\n" for row in relation.rows)
            out.write("\n")
    script = [".mode csv"]
    for relation in workload.relations:
        with open(os.path.join(folder, relation.name + ".csv"), "w") as out:
            out.writelines(",".join(row) + "\n" for row in relation.rows)
        columns = ", ".join(f"{n} {sql_type(k)}" for n, k in relation.columns)
        script.append(f"CREATE TABLE {relation.name}({columns});")
        script.append(f".import {relation.name}.csv {relation.name}")
    script += [".output sqlite.csv", workload.sql + ";"]
    with open(os.path.join(folder, "query.sql"), "w") as out:
        out.write("\n".join(script) + "\n")
    with open(os.path.join(folder, "options"), "w") as out:
        out.write(" ".join(workload.options))


MAKERS = [load_and_copy, project, union, minus, product, select, wide,
          lambda rng: deep(rng, 400), lambda rng: deep(rng, 1000)]
MAKERS += [lambda rng, n=n, make=make: make(rng, n)
           for make in (equi_join, three_way_join, self_join) for n in (1000, 10000)]
MAKERS += [lambda rng: division(rng, False), lambda rng: division(rng, True), theta_join,
           big_equi_join]

FILLER_LINE = "1234567,abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123\n"


def write_large(folder, query, filler_mib, tail):
    """A database of a filler relation of about `filler_mib` MiB, then `tail`:
    the sizes at which raeval must pass over what it does not need at the
    pace of the disk. No SQL: these measure raeval against cat alone."""
    os.makedirs(folder, exist_ok=True)
    chunk = FILLER_LINE * 8192
    with open(os.path.join(folder, "database.db"), "w") as out:
        out.write(query + "\nF(a int, b char(80))\n")
        for _ in range(filler_mib * 1024 * 1024 // len(chunk)):
            out.write(chunk)
        out.write("\n" + tail)


def diff_shrink(root):
    """A model answer and a wrong one that differ on a single row of two
    10000-row relations: the answer's select drops one row of S that R
    also holds. raeval diff finds the difference and shrinks the database to
    the two rows that show it."""
    rng = random.Random(20261217)
    folder = os.path.join(root, "diff-shrink")
    os.makedirs(folder, exist_ok=True)
    r_rows = [f"{i},w{i}" for i in range(10000)]
    s_rows = [f"{i},w{i}" for i in range(5000, 15000)]
    rng.shuffle(r_rows)
    rng.shuffle(s_rows)
    expected = "minus(R, S)"
    actual = "minus(R, select(S, NEQ(b, w7391)))"
    with open(os.path.join(folder, "database.db"), "w") as out:
        out.write(expected + "\n")
        for name, rows in (("R", r_rows), ("S", s_rows)):
            out.write(f"{name}(a int, b char(8))\n" + "".join(row + "\n" for row in rows) + "\n")
    for name, query in (("expected.ra", expected), ("actual.ra", actual)):
        with open(os.path.join(folder, name), "w") as out:
            out.write(query + "\n")
    return ["diff-shrink"]


GRADE_QUESTIONS = [
    ("select(R, GT(c, 50))", "select(R, GTE(c, 50))"),
    ("project(R, b)", "project(select(R, GT(a, 5)), b)"),
    ("minus(project(R, a), project(S, a))", "minus(project(S, a), project(R, a))"),
    ("union(project(R, a), project(S, a))", "project(R, a)"),
    ("project(select(product(select(R, LT(a, 20)), rename(select(S, LT(a, 200)), T(sa, d))), EQ(a, sa)), b, d)",
     "project(select(product(select(R, LT(a, 20)), rename(select(S, LT(a, 200)), T(sa, d))), NEQ(a, sa)), b, d)"),
    ("select(R, AND(GT(c, 10), LT(c, 60)))", "select(R, OR(GT(c, 10), LT(c, 60)))"),
    ("project(select(R, OR(EQ(c, 1), EQ(c, 2))), a)", "project(select(R, EQ(c, 1)), a)"),
    ("rename(project(S, d), X(name))", "project(S, d)"),
    ("minus(project(S, a), minus(project(S, a), project(R, a)))", "project(S, a)"),
    ("select(S, NEQ(d, w1))", "select(S, EQ(d, w1))"),
]


def grade_class(root):
    """A class of 200 students answering 10 questions, graded over 3
    databases: most answers right, some wrong, a few that do not parse or
    are missing."""
    rng = random.Random(20261218)
    folder = os.path.join(root, "grade-class")
    os.makedirs(os.path.join(folder, "key"), exist_ok=True)
    for q, (model, _) in enumerate(GRADE_QUESTIONS, 1):
        with open(os.path.join(folder, "key", f"q{q}.ra"), "w") as out:
            out.write(model + "\n")
    for d in range(1, 4):
        with open(os.path.join(folder, f"db{d}.db"), "w") as out:
            out.write("R(a int, b char(8), c int)\n")
            out.writelines(f"{rng.randrange(1000)},w{rng.randrange(300)},{rng.randrange(100)}\n"
                           for _ in range(2000))
            out.write("\nS(a int, d char(8))\n")
            out.writelines(f"{rng.randrange(1000)},w{rng.randrange(50)}\n" for _ in range(500))
    for student in range(200):
        answers = os.path.join(folder, "subs", f"s{student:03d}")
        os.makedirs(answers, exist_ok=True)
        for q, (model, wrong) in enumerate(GRADE_QUESTIONS, 1):
            roll = rng.random()
            if roll < 0.05:
                continue  # missing
            answer = model if roll < 0.65 else wrong if roll < 0.95 else model[:-1]
            # Written as students write: the blanks after commas vary, so
            # that hardly two answers are the same text.
            answer = "".join(c + (" " * rng.randrange(3) if c == "," else "")
                             for c in answer.replace(", ", ","))
            with open(os.path.join(answers, f"q{q}.ra"), "w") as out:
                out.write(answer + "\n")
    return ["grade-class"]


def scale(root):
    """names-50 names the 50 relations at the end of a 450 MiB database,
    names-1 one of them; bare-1GB names a small relation after 1 GiB."""
    tail = "".join(f"R{r:02d}(a int, b char(8))\n" +
                   "".join(f"{i},w{r}x{i}\n" for i in range(20)) + "\n" for r in range(50))
    query = "R00"
    for r in range(1, 50):
        query = f"union({query}, R{r:02d})"
    write_large(os.path.join(root, "names-50"), query, 450, tail)
    write_large(os.path.join(root, "names-1"), "R49", 450, tail)
    write_large(os.path.join(root, "bare-1GB"), "T", 1024, "T(a int)\n1\n2\n")
    return ["names-50", "names-1", "bare-1GB"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "out"),
                        help="the folder to write the workloads into (default: bench/out)")
    parser.add_argument("workloads", nargs="*", help="the workloads to write (default: all)")
    options = parser.parse_args()
    wanted = set(options.workloads)

    def chosen(name):
        return not wanted or name in wanted

    for maker in MAKERS:
        workload = maker(random.Random(20261216))
        if chosen(workload.name):
            write(workload, os.path.join(options.out, workload.name))
            print(workload.name)
    if chosen("diff-shrink"):
        print(*diff_shrink(options.out))
    if chosen("grade-class"):
        print(*grade_class(options.out))
    if wanted & {"names-50", "names-1", "bare-1GB"} or not wanted:
        print(*scale(options.out), sep="\n")


if __name__ == "__main__":
    main()
