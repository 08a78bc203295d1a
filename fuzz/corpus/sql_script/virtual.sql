PRAGMA writable_schema=ON;
INSERT INTO sqlite_schema(type,name,tbl_name,rootpage,sql)VALUES('table','docs','docs',0,'CREATE VIRTUAL TABLE docs USING fts5(title, -- Shown.
body)');
INSERT INTO sqlite_schema(type,name,tbl_name,rootpage,sql)VALUES('table','geo','geo',0,'CREATE VIRTUAL TABLE geo USING nosuch(x, y)');
CREATE TABLE IF NOT EXISTS 'docs_data'(id INTEGER PRIMARY KEY, block BLOB);
CREATE TABLE IF NOT EXISTS 'docs_config'(k PRIMARY KEY, v) WITHOUT ROWID;
INSERT INTO docs_config VALUES('version',4);
PRAGMA writable_schema=OFF;
CREATE VIEW over_geo AS SELECT * FROM geo;
