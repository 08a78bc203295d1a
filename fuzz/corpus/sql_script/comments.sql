-- A harbour we call at.
CREATE TABLE port ( -- Also a stop of the island bus.
  code TEXT COLLATE NOCASE, -- Location code.
  /** Multi
   * line. */
  name TEXT NOT NULL UNIQUE DEFAULT 'x',
  "quoted ""name""" INT, [br] REAL, `bt` BLOB,
  CONSTRAINT pk PRIMARY KEY (code)
) WITHOUT ROWID;
CREATE TABLE fare (id INTEGER PRIMARY KEY AUTOINCREMENT, port TEXT REFERENCES port, amount INT GENERATED ALWAYS AS (id * 2) STORED) STRICT;
CREATE VIEW v AS -- The view.
  SELECT * FROM fare;
CREATE INDEX fare_amount ON fare (amount DESC, lower(port)) WHERE amount > 0; -- Partial.
CREATE TRIGGER t1 INSTEAD OF UPDATE OF port, amount ON v BEGIN SELECT 1; END;
CREATE TRIGGER t2 AFTER DELETE ON fare -- Logs.
BEGIN SELECT 2; END;
