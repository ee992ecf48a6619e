#!/usr/bin/env python3
"""Writes one of the benchmark's capture shapes at a given size to stdout.

The shapes are those of repair_bench.cpp, so that the filter can be measured
on the same texts as the engine (peak memory, say):

    bench/make_capture.py in-list 10485760 > in-list.txt
"""
import sys


def in_list(size):
    head = ["exec sp_executesql N'SELECT o.id, o.total FROM orders o WHERE o.customer_id IN ("]
    decl = [",N'"]
    values = []
    length = len(head[0]) + len(decl[0])
    n = 1
    while length < size:
        sep = "@P" if n == 1 else ",@P"
        parts = (sep + str(n), sep + str(n) + " int", "," + str(100000 + n * 7))
        head.append(parts[0])
        decl.append(parts[1])
        values.append(parts[2])
        length += sum(map(len, parts))
        n += 1
    return "".join(head) + ") ORDER BY o.id'" + "".join(decl) + "'" + "".join(values) + "\r\n"


def plain_call_in_list(size):
    head = ["exec p @h output,N'@P1 int',N'SELECT o.id, o.total FROM orders o WHERE o.customer_id IN ("]
    values = []
    length = len(head[0])
    n = 1
    while length < size:
        head.append(("@P" if n == 1 else ",@P") + str(n))
        values.append("," + str(100000 + n * 7))
        length += len(head[-1]) + len(values[-1])
        n += 1
    return "".join(head) + ") ORDER BY o.id'" + "".join(values) + "\r\n"


def wide_select(size):
    sql = ["exec sp_executesql N'SELECT "]
    length = len(sql[0])
    n = 1
    while length < size:
        no = str(n)
        item = ("" if n == 1 else ", ") + f"[t0].[customer_billing_address_line_{no}] AS [t0_customer_billing_address_line_{no}_value]"
        sql.append(item)
        length += len(item)
        n += 1
    return "".join(sql) + " FROM [dbo].[Customers] AS [t0] WHERE [t0].[Id] = @P1',N'@P1 int',5\r\n"


def named_documents(size):
    parms = 40
    value_size = size // parms
    sql = ["exec sp_executesql N'INSERT INTO [Notes] ([Id], [Body]) VALUES "]
    decl = [",N'"]
    values = []
    line = "a line of the note, with ''quotes'' and a comma\r\n"
    for n in range(0, parms, 2):
        pid, body = str(n), str(n + 1)
        sql.append((", (@p" if n else "(@p") + pid + ", @p" + body + ")")
        decl.append((",@p" if n else "@p") + pid + " int,@p" + body + " nvarchar(max)")
        doc = "N'{\"id\": " + pid + ", \"text\": \""
        doc += line * max(0, -(-(value_size - len(doc)) // len(line)))
        doc += "\"}'"
        values.append(",@p" + pid + "=" + str(1000 + n) + ",@p" + body + "=" + doc)
    return "".join(sql) + "'" + "".join(decl) + "'" + "".join(values) + "\r\n"


SHAPES = {
    "in-list": in_list,
    "plain-call-in-list": plain_call_in_list,
    "wide-select": wide_select,
    "named-documents": named_documents,
}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in SHAPES:
        sys.exit("usage: make_capture.py {" + ",".join(SHAPES) + "} BYTES")
    sys.stdout.write(SHAPES[sys.argv[1]](int(sys.argv[2])))
