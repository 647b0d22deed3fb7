#!/usr/bin/env python3
"""Prints the Debian relations of the Python package quillomar, as the
interpreter that runs this script finds its imports:

  Depends: python3 (>= 3.X), python3 (<< 3.X+1), <packages>
  Recommends: <packages>

The C++ part is built for one minor version of Python, hence the range.
Every module the package imports that is not Python's own is looked up in
dpkg's database by the file it is loaded from: a module imported when the
package is imported goes to Depends, one imported only inside a function or
a try block (the package works without it) to Recommends.

usage: python_depends.py PACKAGE_DIR
"""
import ast
import importlib.util
import os
import subprocess
import sys


def imports(path):
    """(module, needed) for every absolute import of the file at path."""
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    found = []

    def visit(node, needed):
        for child in ast.iter_child_nodes(node):
            inner = needed and not isinstance(child, (ast.FunctionDef, ast.AsyncFunctionDef, ast.Try, ast.Lambda))
            if isinstance(child, ast.Import):
                found.extend((alias.name.split(".")[0], needed) for alias in child.names)
            elif isinstance(child, ast.ImportFrom) and child.level == 0 and child.module:
                found.append((child.module.split(".")[0], needed))
            visit(child, inner)

    visit(tree, True)
    return found


def debian_package(module):
    found = importlib.util.find_spec(module)
    if found is None or not found.origin or not os.path.isabs(found.origin):
        sys.exit(f"python_depends.py: {module} cannot be found by {sys.executable}")
    result = subprocess.run(["dpkg-query", "-S", os.path.realpath(found.origin)], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"python_depends.py: no Debian package holds {found.origin} ({module})")
    return result.stdout.split(":")[0].split(",")[0].strip()


def main():
    needed = {}
    for name in sorted(os.listdir(sys.argv[1])):
        if name.endswith(".py"):
            for module, at_import in imports(os.path.join(sys.argv[1], name)):
                if module not in sys.stdlib_module_names:
                    needed[module] = needed.get(module, False) or at_import
    major, minor = sys.version_info[:2]
    depends = [f"python3 (>= {major}.{minor})", f"python3 (<< {major}.{minor + 1})"]
    recommends = []
    for module in sorted(needed):
        package = debian_package(module)
        (depends if needed[module] else recommends).append(package)
    print("Depends: " + ", ".join(dict.fromkeys(depends)))
    print("Recommends: " + ", ".join(dict.fromkeys(p for p in recommends if p not in depends)))


if __name__ == "__main__":
    main()
