// Files by reference.
