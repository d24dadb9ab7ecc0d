#!/usr/bin/env python3
import sys
# A summary file of about N MB: the dictionaries, message rows with their own atoms, the folder-info row.
mb=int(sys.argv[2]); path=sys.argv[1]
with open(path,'w') as f:
    f.write('// <!-- <mdb:mork:z v="1.4"/> -->\n< <(a=c)> // (f=iso-8859-1)\n  (80=ns:msg:db:row:scope:msgs:all)(81=subject)(82=message-id)(83=sender)(84=date)(85=size)(86=flags)\n  (9F=ns:msg:db:row:scope:dbfolderinfo:all)(A0=ns:msg:db:table:kind:dbfolderinfo)\n  (A1=numMsgs)(A2=numNewMsgs)>\n')
    f.write('{1:^9F {(k^A0:c)(s=9)} 1:^9F}\n[1:^9F(^A1=9)(^A2=7)]\n')
    target=mb*1024*1024; i=0; size=f.tell()
    while size<target:
        chunk=[]
        for _ in range(1000):
            a=0x100+i*5
            # Long texts, and short hex values (a date, a size, flags) as Thunderbird keeps them, each an atom.
            chunk.append('<(%X=Subject number %d of a long enough line)(%X=<msg%d@example.org>)(%X=Sender %d <s%d@example.org>)(%X=%X)(%X=%X)>\n[%X:^80(^81^%X)(^82^%X)(^83^%X)(^84^%X)(^85^%X)(^86=1)]\n'%(a,i,a+1,i,a+2,i,i,a+3,0x65000000+i*37,a+4,1000+i*13,i+2,a,a+1,a+2,a+3,a+4))
            i+=1
        s=''.join(chunk); f.write(s); size+=len(s)
    f.write('@$${2{@\n[1:^9F(^A2=8)]\n@$$}2}@\n')
