-- A small shop: what the command-line tests run templates on.

-- Someone who buys, with a "display name" and a town.
CREATE TABLE customer (
  id     INTEGER PRIMARY KEY,
  name   TEXT NOT NULL,            -- Shown on invoices, e.g. 'Ada, Countess'.
  town   TEXT DEFAULT 'Ålesund'
);

/* One order of a customer.
   Paid orders are never deleted. */
CREATE TABLE purchase (
  id          INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customer (id),
  total       REAL NOT NULL CHECK (total >= 0),  -- In euros; "0" for a gift.
  paid_on     TEXT
);

CREATE INDEX purchase_by_customer ON purchase (customer_id);

-- Customers with the number of their orders.
CREATE VIEW customer_orders AS
  SELECT c.name, count(p.id) AS orders FROM customer c LEFT JOIN purchase p ON p.customer_id = c.id GROUP BY c.id;
